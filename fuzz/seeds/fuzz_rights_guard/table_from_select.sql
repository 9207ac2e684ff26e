1create table t_copy as select * from T_Bas_user
select * from t_copy
